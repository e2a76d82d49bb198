#pragma once
// The play interfaces live beside the receive-side sources that call them.
#include "Sonvix/waudiofilter/AVPlayInterfaces.h"
