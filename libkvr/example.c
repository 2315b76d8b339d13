/* Decodes the KVR picture in a file (or a pack's first entry) and writes it as a PPM picture.
 *   cc example.c $(pkg-config --cflags --libs kvr) -o example && ./example a.kvr > a.ppm */
#include <kvr.h>
#include <stdio.h>

int main(int argc, char** argv) {
  void* pixels;
  size_t size;
  kvr_picture_info info;
  kvr_error error = argc == 2 ? kvr_decode_file(argv[1], KVR_FORMAT_RGB8, &pixels, &size, &info, NULL) : KVR_EINVAL;
  if (error != KVR_OK) {
    fprintf(stderr, "%s: %s\n", argc == 2 ? argv[1] : "usage: example FILE", kvr_strerror(error));
    return 1;
  }
  printf("P6\n%u %u\n255\n", info.width, info.height);
  fwrite(pixels, 1, size, stdout);
  kvr_free(pixels);
  return 0;
}
