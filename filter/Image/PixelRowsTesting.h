// For the tests only: lets them run the row passes (Image/PixelRows.h) on
// the plain per-pixel path at every width, on processors with SSSE3 too.
// The filter never calls these.
#ifndef TARVO_IMAGE_PIXELROWSTESTING_H
#define TARVO_IMAGE_PIXELROWSTESTING_H

namespace pixelrows {
namespace testonly {

// Whether this processor runs the SSSE3 blocks.
bool Ssse3Available();

// true: every pass takes the plain path whole. false: back to the
// processor's choice. Not safe while another thread runs a pass.
void ForcePlain(bool plain);

} // namespace testonly
} // namespace pixelrows

#endif
