#include "projectwindow/qlryresearchviewcontroller.h"
