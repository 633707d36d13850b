// GTK and WebKitGTK headers, with the warnings their declarations raise under -Wpedantic
// kept out of this program's build.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#pragma GCC diagnostic pop
