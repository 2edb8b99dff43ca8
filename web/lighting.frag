// The colour each vertex was lit with, interpolated (pipeline.cpp).
precision mediump float;
varying vec4 vertexColor;

void main()
{
    gl_FragColor = vertexColor;
}
