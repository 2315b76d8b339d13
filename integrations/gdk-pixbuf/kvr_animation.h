// A KVR file as a GdkPixbufAnimation: one frame per picture it shows (a pack's entries in order),
// so that a program that walks an animation's frames pages through a pack.
//
// A pack carries no timing, so neither does the animation: every frame's delay is -1 ("shown
// until the viewer moves on"), and an animating viewer shows the first picture and stays there.
// Time does not choose the frame: each gdk_pixbuf_animation_iter_advance() whose time is later
// than the previous one's moves to the next entry, until the last.
#pragma once

#include "kvr_frames.h"

// Takes `frames` (freed with the animation, or here on failure). Decodes the first frame, the
// static image, at once; the others when an iterator reaches them. Null with `error` set when
// the first frame's memory cannot be had.
GdkPixbufAnimation* KvrAnimationNew(KvrFrames* frames, GError** error);
