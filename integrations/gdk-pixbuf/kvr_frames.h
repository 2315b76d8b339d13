// What a KVR file shows, as GdkPixbufs: one picture, or a pack's entries in the order a viewer
// lists them. Everything here is libkvr's answer; the loader adds no format knowledge.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>

struct KvrFrames;

// Takes the file's bytes as a viewer takes them (libkvr's probe): a picture (any bytes after it
// are ignored), or a pack, which shows its entries before any cut. Keeps a reference to `bytes`.
// Null with `error` set for bytes that are neither, a picture cut short, or a pack cut inside
// its first picture.
KvrFrames* KvrFramesOpen(GBytes* bytes, GError** error);
void KvrFramesFree(KvrFrames* frames);

// The number of frames (at least 1), and the smallest box that holds every one of them.
size_t KvrFramesCount(const KvrFrames* frames);
void KvrFramesBox(const KvrFrames* frames, int* width, int* height);

// Frame `index` (below the count) as a new RGB pixbuf without alpha; null with `error` set when
// its memory cannot be had.
GdkPixbuf* KvrFramesDecode(const KvrFrames* frames, size_t index, GError** error);
