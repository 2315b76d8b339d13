// Thumbnails for one grid. The engine is asked for a batch at a time, at most two batches at
// once, and only for the entries the grid shows when a batch is sent, so that entries scrolled
// past quickly are never decoded; the last few hundred received are kept, so that scrolling back
// draws them at once. A thumbnail is the picture in a square box (THUMBNAIL_BOX pixels), scaled
// down when larger and enlarged by a whole factor when smaller.
'use strict';

const THUMBNAIL_BOX = 96;
const THUMBNAIL_BATCH = 48;
const BATCHES_AT_ONCE = 2;
// At most 36 KB each: the cache stays near 20 MB however large the pack.
const THUMBNAILS_KEPT = 600;

class ThumbnailSource {
  // `draw(index, thumb)` is called with an ImageData, or { error } for an entry that does not
  // decode, whenever one is at hand.
  constructor(key, draw) {
    this.key = key;
    this.draw = draw;
    this.kept = new Map();  // index -> thumb, the least recently drawn first
    this.asked = new Set();
    this.wanted = [];
    this.batches = 0;
    this.closed = false;
  }

  // Draws what is kept of `indexes` (the entries now shown without a thumbnail) and asks the
  // engine for the others, in their order; indexes from earlier calls are no longer wanted.
  want(indexes) {
    this.wanted = indexes.filter((index) => !this.drawKept(index));
    this.send();
  }

  drawKept(index) {
    const thumb = this.kept.get(index);
    if (!thumb) return false;
    this.kept.delete(index);
    this.kept.set(index, thumb);
    this.draw(index, thumb);
    return true;
  }

  send() {
    while (!this.closed && this.batches < BATCHES_AT_ONCE) {
      const indices = this.wanted.filter((index) => !this.asked.has(index)).slice(0, THUMBNAIL_BATCH);
      if (indices.length === 0) return;
      for (const index of indices) this.asked.add(index);
      this.batches++;
      kvrEngine.request('thumbnails', { key: this.key, indices, box: THUMBNAIL_BOX })
        .then((thumbs) => thumbs, (error) => indices.map((index) => ({ index, error: error.message })))
        .then((thumbs) => this.receive(thumbs));
    }
  }

  receive(thumbs) {
    this.batches--;
    if (this.closed) return;
    for (const thumb of thumbs) {
      this.asked.delete(thumb.index);
      this.kept.set(thumb.index, thumb.error ? { error: thumb.error } : new ImageData(thumb.rgba, thumb.width, thumb.height));
      this.drawKept(thumb.index);
    }
    for (const index of this.kept.keys()) {
      if (this.kept.size <= THUMBNAILS_KEPT) break;
      this.kept.delete(index);
    }
    this.wanted = this.wanted.filter((index) => !this.kept.has(index));
    this.send();
  }

  close() {
    this.closed = true;
    this.kept.clear();
  }
}
