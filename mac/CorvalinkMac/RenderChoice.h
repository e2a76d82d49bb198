#pragma once
// Which render draws the video views on this machine where the configuration names none.
// Where OpenGL runs on the CPU (llvmpipe), every view's context keeps a pool of rasterizer
// threads as large as the machine has cores and draws the tiles slower than the software
// blit does; the program then takes the software render. Main thread, before the first
// view is made.

namespace corvalinkmac {

// Asks the default display's OpenGL and sets the video views' default render type:
// 0 (OpenGL) where it is accelerated, 1 (the software render) where it is not.
void ChooseVideoRender();

}  // namespace corvalinkmac
