#pragma once
// The two pictures the loader shows on the display: the maker's logo at the
// left, and 'updating' or 'erasing' over 'flash memory...'.

#include "platform/bootmon/service_vector.h"

namespace flashloader {

const bootmon::Picture& updating_picture();
const bootmon::Picture& erasing_picture();

}  // namespace flashloader
