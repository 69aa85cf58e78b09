#pragma once
// What assistive technology sees of the skin's own elements: a picture
// element with a click handler is a button that can be pressed, the gauge
// a progress bar with its value.
void installAccessibility();
