'use strict';
// The WebGL context as soon as the canvas is there, so that the browser starts
// its rasteriser (in software, the longest part of a first frame) while the
// program is still on its way; glutCreateWindow then takes this context. The
// attributes are those it asks for: a depth buffer, and no alpha, stencil or
// antialiasing (GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH). The program's lighting
// shaders are compiled and linked here too, from the same sources
// (lighting.vert and lighting.frag), with the same attribute places, so that
// the browser has them in its shader cache when the program asks.
(function () {
  var gl = document.getElementById('canvas').getContext('webgl', {
    alpha: false, depth: true, stencil: false, antialias: false, premultipliedAlpha: true,
    preserveDrawingBuffer: false, powerPreference: 'default', failIfMajorPerformanceCaveat: false
  });
  if (!gl) return;
  var program = gl.createProgram();
  [[gl.VERTEX_SHADER, `@LIGHTING_VERT@`], [gl.FRAGMENT_SHADER, `@LIGHTING_FRAG@`]].forEach(
    function (shader) {
      var made = gl.createShader(shader[0]);
      gl.shaderSource(made, shader[1]);
      gl.compileShader(made);
      gl.attachShader(program, made);
    });
  gl.bindAttribLocation(program, 0, 'position');
  gl.bindAttribLocation(program, 1, 'normal');
  gl.linkProgram(program);
})();
