// Shadows the system's <fcntl.h> for the logic's targets (kvr_hermetic in cmake/flags.cmake): the
// format and the plug-ins' logic work on bytes they are given, with no platform, no I/O and no
// allocation, and an include that reaches for one stops the build here.
#error "the logic reaches for <fcntl.h>: it takes no platform, I/O or allocation"
