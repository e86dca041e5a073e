// Fast approximations of 1/x, floor, sine, cosine and tangent in single precision.
//
// They are part of the filter's numeric behaviour, not stand-ins for exact
// functions: every coefficient is computed with them, so the output depends on
// their exact results. Each step is one float operation rounded to nearest, in the
// order written (built with -ffp-contract=off: no fused multiply-add).
#pragma once

// Approximately 1/x: a bit-pattern seed and two Newton-Raphson steps.
float fastReciprocal(float x);
// The largest whole number not above x.
float fastFloor(float x);
// Approximately sin(2*pi*x), x in turns.
float fastSinTurns(float x);
// Approximately cos(2*pi*x), x in turns.
float fastCosTurns(float x);
// Approximately tan(x), x in radians.
float fastTan(float x);
