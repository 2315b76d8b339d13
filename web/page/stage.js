// The viewer's stage: the picture drawn once, at its own size, on canvas #view and shown at a
// scale with crisp pixels. "Fit" is the largest whole factor at which the picture fits the
// stage, or the fraction that fits for a picture larger than the stage; every other scale is a
// whole factor, from 1× to 16× (or up to the fit factor, when that is larger). The wheel and a
// pinch step through those scales around the pointer; dragging moves the picture; a double-click
// switches between Fit and 1:1; a swipe left or right on a touch screen steps through the pack.
'use strict';

const MAX_ZOOM = 16;
// Wheel travel, in pixels, of one zoom step (a mouse wheel's notch).
const WHEEL_STEP = 100;
// A pinch zooms a step each time the fingers' distance grows or shrinks by this factor.
const PINCH_STEP = 1.25;
// A swipe: this far across, at most half as far up or down, within this many milliseconds.
const SWIPE_DISTANCE = 60;
const SWIPE_TIME = 600;

// `onChange()` is told of every change of scale, `onSwipe(by)` of a swipe (+1: to the next
// picture), and `onPixel(x, y)` of the pixel under the pointer (null, null when there is none).
function createStage({ stage, canvas, onChange, onSwipe, onPixel }) {
  let zoom = 'fit';  // 'fit' or a whole factor
  let scale = 1;

  function fitScale() {
    const fits = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height);
    return fits >= 1 ? Math.floor(fits) : fits;
  }

  // The scales the wheel steps through, smallest first.
  function levels() {
    const fit = fitScale();
    const whole = Array.from({ length: Math.max(MAX_ZOOM, Math.floor(fit)) }, (_, k) => k + 1);
    return fit < 1 ? [fit, ...whole] : whole;
  }

  function apply() {
    scale = zoom === 'fit' ? fitScale() : zoom;
    canvas.style.width = `${Math.max(1, Math.floor(canvas.width * scale))}px`;
    canvas.style.height = `${Math.max(1, Math.floor(canvas.height * scale))}px`;
    onChange();
  }

  // Shows the scale `to` ('fit' or a factor) keeping the picture's point under (x, y) where it
  // is; without a point, the middle of the stage.
  function zoomTo(to, x, y) {
    const view = stage.getBoundingClientRect();
    const px = x ?? view.left + view.width / 2;
    const py = y ?? view.top + view.height / 2;
    const before = canvas.getBoundingClientRect();
    const u = (px - before.left) / before.width;
    const v = (py - before.top) / before.height;
    zoom = to;
    apply();
    const after = canvas.getBoundingClientRect();
    stage.scrollLeft += after.left + u * after.width - px;
    stage.scrollTop += after.top + v * after.height - py;
  }

  // One step up (+1) or down (-1) the scales.
  function zoomBy(steps, x, y) {
    const all = levels();
    const at = steps > 0 ? all.find((level) => level > scale + 1e-9) : [...all].reverse().find((level) => level < scale - 1e-9);
    if (at === undefined) return;
    zoomTo(at === fitScale() && at < 1 ? 'fit' : at, x, y);
  }

  let wheel = 0;
  stage.addEventListener('wheel', (event) => {
    event.preventDefault();
    wheel += event.deltaY * (event.deltaMode === 1 ? 16 : 1);
    while (Math.abs(wheel) >= WHEEL_STEP) {
      zoomBy(wheel < 0 ? 1 : -1, event.clientX, event.clientY);
      wheel -= Math.sign(wheel) * WHEEL_STEP;
    }
  }, { passive: false });

  stage.addEventListener('dblclick', (event) => zoomTo(zoom === 'fit' ? 1 : 'fit', event.clientX, event.clientY));

  function pixelAt(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) / box.width) * canvas.width);
    const y = Math.floor(((event.clientY - box.top) / box.height) * canvas.height);
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) onPixel(null, null);
    else onPixel(x, y);
  }

  // Pointers down on the stage: where each was last, and where and when a lone touch began.
  const pointers = new Map();
  let pinch = 0;
  let touchStart = null;
  const distance = () => {
    const [a, b] = [...pointers.values()];
    return Math.hypot(a.x - b.x, a.y - b.y);
  };

  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    stage.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    stage.classList.add('dragging');
    if (pointers.size === 2) pinch = distance();
    touchStart = event.pointerType === 'touch' && pointers.size === 1 ? { x: event.clientX, y: event.clientY, time: event.timeStamp } : null;
    pixelAt(event);
  });
  stage.addEventListener('pointermove', (event) => {
    const last = pointers.get(event.pointerId);
    if (!last) {
      if (event.pointerType !== 'touch') pixelAt(event);
      return;
    }
    if (pointers.size === 1) {
      stage.scrollLeft -= event.clientX - last.x;
      stage.scrollTop -= event.clientY - last.y;
    }
    last.x = event.clientX;
    last.y = event.clientY;
    if (pointers.size === 2) {
      const now = distance();
      const [a, b] = [...pointers.values()];
      if (now >= pinch * PINCH_STEP || now <= pinch / PINCH_STEP) {
        zoomBy(now > pinch ? 1 : -1, (a.x + b.x) / 2, (a.y + b.y) / 2);
        pinch = now;
      }
    }
    pixelAt(event);
  });
  const release = (event) => {
    if (!pointers.delete(event.pointerId)) return;
    if (pointers.size === 0) stage.classList.remove('dragging');
    if (touchStart && event.type === 'pointerup') {
      const dx = event.clientX - touchStart.x;
      const dy = event.clientY - touchStart.y;
      const pans = stage.scrollWidth > stage.clientWidth;
      if (!pans && Math.abs(dx) >= SWIPE_DISTANCE && Math.abs(dy) <= Math.abs(dx) / 2 && event.timeStamp - touchStart.time <= SWIPE_TIME) {
        onSwipe(dx < 0 ? 1 : -1);
      }
    }
    touchStart = null;
  };
  stage.addEventListener('pointerup', release);
  stage.addEventListener('pointercancel', release);
  stage.addEventListener('pointerleave', (event) => { if (!pointers.size && event.pointerType !== 'touch') onPixel(null, null); });

  new ResizeObserver(() => { if (zoom === 'fit') apply(); }).observe(stage);

  return {
    get zoom() { return zoom; },
    get scale() { return scale; },
    // A new picture is on the canvas: shown at the scale chosen, from its top left corner.
    reset() {
      apply();
      stage.scrollLeft = 0;
      stage.scrollTop = 0;
    },
    zoomTo,
    zoomBy,
  };
}
