'use strict';
// The program starts coming as soon as the page does: its WebAssembly is
// fetched and compiled while it arrives (compileStreaming), while the rest of
// the page is still parsed and index.js (preloaded above) is on its way; the
// runtime then only instantiates it. Where the server does not send
// application/wasm, which streaming compilation needs, it is fetched again
// and compiled whole, as Emscripten's own loader would.
var Module = {};
if (typeof WebAssembly === 'object') {
  var fetchWasm = function () { return fetch('index.wasm', { credentials: 'same-origin' }); };
  var compileWhole = function () {
    return fetchWasm().then(function (response) {
      return response.arrayBuffer();
    }).then(function (bytes) { return WebAssembly.compile(bytes); });
  };
  var wasmCompiled = WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetchWasm()).catch(compileWhole) : compileWhole();
  Module.instantiateWasm = function (imports, receiveInstance) {
    wasmCompiled.then(function (compiled) {
      return WebAssembly.instantiate(compiled, imports).then(function (instance) {
        receiveInstance(instance, compiled);
      });
    }).catch(function () {
      fail('The demo could not load its WebAssembly (index.wasm). Reloading the page may help.');
    });
    return {};
  };
}
