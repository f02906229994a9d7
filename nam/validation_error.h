#pragma once

#include <stdexcept>
#include <string>

namespace nam
{
/** A .nam file that cannot be read or does not have the shape of a model file. */
class NamFileValidationError : public std::runtime_error
{
public:
    explicit NamFileValidationError (const std::string& message) : std::runtime_error (message) {}
};
} // namespace nam
