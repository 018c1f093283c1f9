// Owning pointers for the GLib/GTK/WebKit objects the window holds.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace zelvora::shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// Hands `job` to the GTK main loop; it runs there once (never, if the loop has ended).
template <class Job>
void post_to_main_loop(Job job) {
  auto owned = std::make_unique<Job>(std::move(job));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)); });
}

}  // namespace zelvora::shell
