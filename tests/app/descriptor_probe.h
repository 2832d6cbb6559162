// What the standard descriptors 0, 1 and 2 are, from a shared library of the
// program, whose initialiser runs before the program's own static objects.
#pragma once

#include <string>

// "0 /dev/null O_RDWR, 1 closed, 2 other O_WRONLY": closed, or what each refers
// to (/dev/null or something else) and how it is open.
std::string DescribeStandardDescriptors();

// What DescribeStandardDescriptors gave when this library was initialised.
const std::string& StandardDescriptorsAtLoad();
