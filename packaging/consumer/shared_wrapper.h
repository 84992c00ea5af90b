/*
 * Declares the shared library's one function, exported even under hidden default visibility.
 */
#pragma once

#include <string>

__attribute__((visibility("default"))) std::string wrapped_hex(const std::string& text);
