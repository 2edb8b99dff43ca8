// OpenGL's lighting equation for one light, per vertex (pipeline.cpp).
attribute vec3 position;
attribute vec3 normal;
uniform mat4 modelView;
uniform mat4 modelViewProjection;
uniform mat3 normalMatrix;
uniform bool lighting;
uniform bool lightEnabled;
uniform vec4 color;
uniform vec4 sceneColor;
uniform vec4 ambientProduct;
uniform vec4 diffuseProduct;
uniform vec4 specularProduct;
uniform float shininess;
uniform vec4 lightPosition;
uniform vec3 attenuation;
varying vec4 vertexColor;

void main()
{
    vec4 eye = modelView * vec4(position, 1.0);
    gl_Position = modelViewProjection * vec4(position, 1.0);
    gl_PointSize = 1.0;
    if (!lighting) {
        vertexColor = color;
        return;
    }
    vec4 lit = sceneColor;
    if (lightEnabled) {
        vec3 n = normalMatrix * normal;
        vec3 toLight;
        float att = 1.0;
        if (lightPosition.w != 0.0) {
            vec3 d = lightPosition.xyz / lightPosition.w - eye.xyz / eye.w;
            float dist = length(d);
            toLight = d / dist;
            att = 1.0 / (attenuation.x + attenuation.y * dist + attenuation.z * dist * dist);
        } else {
            toLight = normalize(lightPosition.xyz);
        }
        vec4 sum = ambientProduct;
        float nDotL = dot(n, toLight);
        if (nDotL > 0.0) {
            vec3 h = normalize(toLight + vec3(0.0, 0.0, 1.0));
            sum += nDotL * diffuseProduct + pow(max(dot(n, h), 0.0), shininess) * specularProduct;
        }
        lit += att * sum;
    }
    lit.a = diffuseProduct.a;
    vertexColor = clamp(lit, 0.0, 1.0);
}
