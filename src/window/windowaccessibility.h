#pragma once

// Has the clock window and the objects that paint themselves in it tell assistive technology
// what they are: the window a frame holding its objects in Tab order, each caption a label of its
// text, the photograph a graphic, and what each does: a caption or the photograph runs its command.
void installWindowAccessibility();
