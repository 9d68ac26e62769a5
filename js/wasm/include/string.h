// SPDX-License-Identifier: MIT
// <string.h> for the module's freestanding build, which has no C library:
// Highway's base.h includes it, and libstdc++'s <cstring> names these
// functions. They are declared only, and the module calls none of them (the
// batch kernel copies with loops, which -fno-builtin keeps loops): a call
// to any fails to link.
#ifndef MATH_KERNEL_JS_STRING_H
#define MATH_KERNEL_JS_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void* memchr(const void*, int, size_t);
int memcmp(const void*, const void*, size_t);
void* memcpy(void*, const void*, size_t);
void* memmove(void*, const void*, size_t);
void* memset(void*, int, size_t);
char* strcat(char*, const char*);
int strcmp(const char*, const char*);
int strcoll(const char*, const char*);
char* strcpy(char*, const char*);
size_t strcspn(const char*, const char*);
char* strerror(int);
size_t strlen(const char*);
char* strncat(char*, const char*, size_t);
int strncmp(const char*, const char*, size_t);
char* strncpy(char*, const char*, size_t);
size_t strspn(const char*, const char*);
char* strtok(char*, const char*);
size_t strxfrm(char*, const char*, size_t);
char* strchr(const char*, int);
char* strpbrk(const char*, const char*);
char* strrchr(const char*, int);
char* strstr(const char*, const char*);
#ifdef __cplusplus
}
#endif
#endif
