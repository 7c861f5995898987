// The QR codes in a picture, read with ZXing-C++. A receipt photo is often dim or washed out,
// so a picture in which none is found is searched again after its contrast is stretched, and
// then once more with one threshold for the whole picture in place of a local one.
#pragma once

#include <string>
#include <vector>

#include "images/grey_picture.h"

namespace avans::images {

// The texts of the QR codes found, in the order found; empty when there is none.
std::vector<std::string> find_qr_texts(const GreyPicture& picture);

// The same picture stretched linearly so that its darkest 1% of pixels become black and its
// lightest 1% white.
GreyPicture contrast_stretched(const GreyPicture& picture);

}  // namespace avans::images
