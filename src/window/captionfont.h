#pragma once

#include "core/captionstyle.h"

#include <QFont>

// The font a caption draws with for its style.
QFont captionFont(const CaptionStyle& style);
