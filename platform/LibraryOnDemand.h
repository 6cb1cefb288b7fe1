#pragma once

// A shared library opened by its soname the first time a program needs it,
// and the address of one of its functions. Both throw Exception, naming the
// library and what the dynamic loader says, when they cannot.
void* OpenLibrary(const char* soname);
void* FunctionOf(void* library, const char* soname, const char* name);
