/*
 * Supplies two GLSL blocks as text for insertion into a fragment shader. The surrounding shader
 * has to provide scrPos, scrScale, reso, color and the floatV parameters they read. Both turn
 * gl_FragCoord.y over, so that y grows downwards as in the toolkit.
 */
#include "framework/gui/ToolkitShaders.h"

namespace KZ::ToolkitShaders
{
// Direction 0 fills from the left and 1 from the bottom; the other axis's test then excludes
// nothing inside the bar. With level 0.25, direction 1 and height 100, hgy is 75, so the upper 75
// units stay dark. The lit colour brightens from 0.67 to 1.0 of its strength towards the full end.
juce::String meteringFragmentCode()
{
    return R"(
    {
        float level = floatV4.x;
        float direction = floatV4.y;
        float width = floatV4.z;
        float height = floatV4.w;
        float hgx = (level + direction) * width;
        float hgy = (direction - level) * height;
        float x = gl_FragCoord.x - scrPos.x * scrScale;
        float y = reso.y * scrScale - gl_FragCoord.y - scrPos.y * scrScale;
        float ff = (1.0 - direction) * (x / scrScale) / width + direction * (1.0 - (y / scrScale) / height);
        ff = ff * 0.33 + 0.67;
        color = vec4(ff * 102.0 / 255.0, ff * 204.0 / 255.0, ff, 1.0);
        if (y < hgy * scrScale || x > hgx * scrScale)
            color = vec4(35.0 / 255.0, 44.0 / 255.0, 50.0 / 255.0, 1.0);
    }
)";
}

// acos covers only half a turn, so pixels left of the centre are mirrored to get a full clockwise
// angle. When start is not below end, the range runs through the top: 210 to 150 spans 300
// degrees, and fraction 0.5 puts the value at 360. A pixel at 300 is lit, one at 30 counts as 390
// and is unlit, and the gap from 150 to 210 stays transparent. Coverage is one half exactly on
// either radius.
juce::String sliderArcFragmentCode()
{
    return R"(
    {
        float TAU = 2.0 * 3.1415926536;
        float outer = floatV3.x * scrScale;
        float inner = floatV3.y * scrScale;
        vec2 centre = (scrPos + floatV4.xy) * scrScale;
        vec2 p = vec2(gl_FragCoord.x, reso.y * scrScale - gl_FragCoord.y) - centre;
        float dist = length(p);
        float angle = dist > 0.0 ? acos(clamp(dot(p / dist, vec2(0.0, -1.0)), -1.0, 1.0)) : 0.0;
        if (p.x < 0.0)
            angle = TAU - angle;
        float startAngle = floatV4.z / 360.0 * TAU;
        float endAngle = floatV4.w / 360.0 * TAU;
        float smth = 0.707 / scrScale;
        float outerCoverage = 1.0 - (clamp(dist - outer, -smth, smth) + smth) / (2.0 * smth);
        vec3 lit = vec3(0.698, 0.898, 1.0);
        vec3 unlit = vec3(35.0 / 255.0, 44.0 / 255.0, 50.0 / 255.0);
        color = vec4(0.0);
        if (startAngle < endAngle)
        {
            float valueAngle = startAngle + floatV3.z * (endAngle - startAngle);
            if (angle >= startAngle && angle <= endAngle)
                color = vec4(valueAngle > angle ? lit : unlit, outerCoverage);
        }
        else
        {
            bool inGap = angle >= endAngle && angle <= startAngle;
            float span = TAU + endAngle - startAngle;
            float a = angle < endAngle ? angle + TAU : angle;
            float valueAngle = startAngle + floatV3.z * span;
            if (! inGap)
                color = vec4(valueAngle > a ? lit : unlit, outerCoverage);
        }
        color.a *= (clamp(dist - inner, -smth, smth) + smth) / (2.0 * smth);
    }
)";
}
} // namespace KZ::ToolkitShaders
