// VideoRegion, GetVideo and PutVideo: region buffers in the data
// dictionary, filled from and drawn to the screen by the mode's region
// drivers.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

void gen_video_region(SystemAsm& a);  // VideoRegion ( w h -- ), reads a name
void word_get_video();                // GetVideo ( x y region -- )
void word_put_video();                // PutVideo ( x y region -- )

// A region buffer that lies wholly inside the used data dictionary
// (DataLow up to DataHigh, the area's top) and
// whose size a mode can have (width 1..1024), else error 7: the check of
// every word that reads a buffer's header before writing the pixels.
void check_region_buffer(uint32_t buffer);

}  // namespace kalvo
