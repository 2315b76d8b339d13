/*
 * Wraps a KvrFrames in two GObject types, an animation and its iterator, and fills in GdkPixbuf's
 * virtual methods for both. KvrAnimationNew decodes the first frame and builds the animation;
 * get_iter hands out iterators that start on that frame, and a successful advance decodes the next
 * frame and lets go of the current one. The position and the clock belong to the iterator, so
 * several iterators can walk one animation independently.
 */
#include "kvr_animation.h"

namespace {

// Owns `frames` and one reference to `first`; finalize releases both. The parent instance has to
// be the first member, because GObject's casts treat a pointer to this struct as a pointer to its
// parent.
struct KvrAnimation {
  GdkPixbufAnimation parent_instance;
  KvrFrames* frames;
  GdkPixbuf* first;
};
struct KvrAnimationClass {
  GdkPixbufAnimationClass parent_class;
};

// Holds one reference to the animation, which keeps the frames alive for later decodes, and one to
// `pixbuf`, the picture of frame `index`.
struct KvrAnimationIter {
  GdkPixbufAnimationIter parent_instance;
  KvrAnimation* animation;
  size_t index;
  GdkPixbuf* pixbuf;
  gint64 reached;  // the time of the latest move, in microseconds
};
struct KvrAnimationIterClass {
  GdkPixbufAnimationIterClass parent_class;
};

GType kvr_animation_get_type();
GType kvr_animation_iter_get_type();

G_DEFINE_TYPE(KvrAnimation, kvr_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(KvrAnimationIter, kvr_animation_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

KvrAnimation* AsAnimation(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, kvr_animation_get_type(), KvrAnimation);
}
KvrAnimationIter* AsIter(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, kvr_animation_iter_get_type(), KvrAnimationIter);
}

// GTimeVal is what the animation interface passes; it is deprecated elsewhere in GLib.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
gint64 Microseconds(const GTimeVal* time) {
  if (time == nullptr) return g_get_real_time();
  // Widened before the multiplication, so that a 32-bit tv_sec cannot overflow: 3 s and 250000 µs
  // give 3250000.
  return static_cast<gint64>(time->tv_sec) * G_USEC_PER_SEC + time->tv_usec;
}
G_GNUC_END_IGNORE_DEPRECATIONS

// ---- the animation ----

void kvr_animation_finalize(GObject* object) {
  KvrAnimation* animation = AsAnimation(object);
  g_clear_object(&animation->first);
  KvrFramesFree(animation->frames);
  G_OBJECT_CLASS(kvr_animation_parent_class)->finalize(object);
}

gboolean AnimationIsStatic(GdkPixbufAnimation* animation) {
  return KvrFramesCount(AsAnimation(animation)->frames) == 1;
}

// The pixbuf is lent, not given: a caller that keeps it longer than the animation takes its own
// reference.
GdkPixbuf* AnimationStaticImage(GdkPixbufAnimation* animation) {
  return AsAnimation(animation)->first;
}

void AnimationSize(GdkPixbufAnimation* animation, int* width, int* height) {
  int boxWidth = 0;
  int boxHeight = 0;
  KvrFramesBox(AsAnimation(animation)->frames, &boxWidth, &boxHeight);
  if (width != nullptr) *width = boxWidth;
  if (height != nullptr) *height = boxHeight;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GdkPixbufAnimationIter* AnimationIter(GdkPixbufAnimation* animation, const GTimeVal* start) {
  KvrAnimationIter* iter = AsIter(g_object_new(kvr_animation_iter_get_type(), nullptr));
  iter->animation = AsAnimation(g_object_ref(animation));
  iter->index = 0;
  iter->pixbuf = GDK_PIXBUF(g_object_ref(iter->animation->first));
  iter->reached = Microseconds(start);
  return GDK_PIXBUF_ANIMATION_ITER(iter);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void kvr_animation_class_init(KvrAnimationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = kvr_animation_finalize;
  GdkPixbufAnimationClass* animation = GDK_PIXBUF_ANIMATION_CLASS(klass);
  animation->is_static_image = AnimationIsStatic;
  animation->get_static_image = AnimationStaticImage;
  animation->get_size = AnimationSize;
  animation->get_iter = AnimationIter;
}

// G_DEFINE_TYPE needs an init function for the type. GObject hands out zeroed instances, and
// KvrAnimationNew sets the fields right after creation.
void kvr_animation_init(KvrAnimation*) {}

// ---- its iterator ----

void kvr_animation_iter_finalize(GObject* object) {
  KvrAnimationIter* iter = AsIter(object);
  g_clear_object(&iter->pixbuf);
  g_clear_object(&iter->animation);
  G_OBJECT_CLASS(kvr_animation_iter_parent_class)->finalize(object);
}

int IterDelay(GdkPixbufAnimationIter*) { return -1; }

// Lent as well, and only until the next successful advance, which drops the iterator's reference.
GdkPixbuf* IterPixbuf(GdkPixbufAnimationIter* iter) { return AsIter(iter)->pixbuf; }

gboolean IterLoading(GdkPixbufAnimationIter*) { return FALSE; }

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
gboolean IterAdvance(GdkPixbufAnimationIter* object, const GTimeVal* now) {
  KvrAnimationIter* iter = AsIter(object);
  const gint64 time = Microseconds(now);
  // An equal time does not move either. With `reached` at 3250000, a call at 3250000 returns
  // FALSE, and one at 3250001 or an hour later moves by exactly one frame.
  if (time <= iter->reached) return FALSE;
  if (iter->index + 1 >= KvrFramesCount(iter->animation->frames)) return FALSE;
  // A frame whose memory cannot be had is not reached; the current one stays.
  GdkPixbuf* next = KvrFramesDecode(iter->animation->frames, iter->index + 1, nullptr);
  if (next == nullptr) return FALSE;
  g_object_unref(iter->pixbuf);
  iter->pixbuf = next;
  iter->index += 1;
  // Changed only on a move, so after a failed decode the same `now` can try again.
  iter->reached = time;
  return TRUE;
}
G_GNUC_END_IGNORE_DEPRECATIONS

void kvr_animation_iter_class_init(KvrAnimationIterClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = kvr_animation_iter_finalize;
  GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(klass);
  iter->get_delay_time = IterDelay;
  iter->get_pixbuf = IterPixbuf;
  iter->on_currently_loading_frame = IterLoading;
  iter->advance = IterAdvance;
}

void kvr_animation_iter_init(KvrAnimationIter*) {}

}  // namespace

GdkPixbufAnimation* KvrAnimationNew(KvrFrames* frames, GError** error) {
  // Decoded before the object exists, so that the static image and new iterators never meet a null
  // `first`.
  GdkPixbuf* first = KvrFramesDecode(frames, 0, error);
  if (first == nullptr) {
    KvrFramesFree(frames);
    return nullptr;
  }
  KvrAnimation* animation = AsAnimation(g_object_new(kvr_animation_get_type(), nullptr));
  animation->frames = frames;
  animation->first = first;
  return GDK_PIXBUF_ANIMATION(animation);
}
