#include "document/model/FormatWords.h"
