// What the page changes in emscripten's own library (emcc --js-library).
mergeInto(LibraryManager.library, {
  // SDL sizes the canvas by this many device pixels per CSS pixel: the page's drawing scale
  // (web/shell.js), the device's pixel ratio up to a cap, rather than the ratio itself.
  emscripten_get_device_pixel_ratio: function () {
    return Module["drawingScale"]();
  },
});
