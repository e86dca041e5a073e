#include "messages/failure.h"

#include <cstring>

std::string systemReason(int number)
{
    return std::strerror(number);
}
