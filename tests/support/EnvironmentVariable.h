#pragma once

#include <cstdlib>
#include <string>

namespace testcat
{
/** Sets an environment variable (or, without a value, takes it away) for the object's life, and puts back what was
    there. */
class EnvironmentVariable
{
public:
    EnvironmentVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
        {
            had = true;
            before = old;
        }
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }
    EnvironmentVariable (const char* variableName, const std::string& value) : EnvironmentVariable (variableName, value.c_str()) {}
    ~EnvironmentVariable()
    {
        if (had)
            ::setenv (name, before.c_str(), 1);
        else
            ::unsetenv (name);
    }
    EnvironmentVariable (const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator= (const EnvironmentVariable&) = delete;

private:
    const char* name;
    std::string before;
    bool had = false;
};
} // namespace testcat
