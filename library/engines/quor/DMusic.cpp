/*
 * Construction and destruction are defaulted; fields keep their declared initial values.
 */
#include "DMusic.h"

TMusic::TMusic() = default;

TMusic::~TMusic() = default;
