// The clipboard plugin ("clipboard-manager"): the system clipboard's text, HTML and images. A
// command reads its arguments on a task thread; the clipboard itself is used from the main
// thread, one operation at a time (OperationQueue), and reads answer when the clipboard's owner
// has.

#include <memory>

#include "shell/commands/image/image.h"
#include "shell/core/shell.h"
#include "shell/plugins/clipboard/clipboard_texts.h"
#include "shell/plugins/clipboard/operation_queue.h"
#include "shell/plugins/plugins.h"

namespace orvel {
namespace {

using clipboard::OperationQueue;

// Every command of the plugin gets this one state, so text, HTML and image operations all wait in
// the same queue and run in the order they joined it.
struct ClipboardState {
  std::shared_ptr<OperationQueue> queue = std::make_shared<OperationQueue>();
};

// What an operation does on the main thread: it answers the reply and calls done once the
// clipboard is free again.
using ClipboardWork =
    std::function<void(platform::Platform&, const CommandReply&, OperationQueue::Done)>;

// Task thread: the work goes to the main thread, waits there for its turn at the clipboard and
// answers then.
CommandResult at_clipboard(CommandContext& c, const ClipboardState& state, ClipboardWork work) {
  // The lambda copies the queue's shared_ptr instead of referring to state, because it runs later
  // on the main thread, after this function has returned.
  return continue_in(
      RunMode::Main, c, [queue = state.queue, work = std::move(work)](CommandContext& ctx) {
        // The operation may start long after this lambda has ended, when an earlier one still
        // holds the clipboard. It therefore keeps its own copies of shell and reply and never
        // touches ctx.
        queue->run([shell = ctx.shell, reply = ctx.reply, work](OperationQueue::Done done) {
          work(shell->platform(), reply, std::move(done));
        });
        // Deferred says that the answer comes through reply. With a free queue the work has
        // already run by now, and a write may have answered before this line.
        return CommandResult(Deferred{});
      });
}

CommandResult write_text(CommandContext& c, const ClipboardState& state) {
  auto text = c.args().required<std::string>("text");
  if (!text) return fail(std::move(text).error());
  auto label = c.args().optional<std::string>("label");  // read for its type, not used
  if (!label) return fail(std::move(label).error());
  return at_clipboard(c, state,
                      [text = std::move(*text)](platform::Platform& p, const CommandReply& reply,
                                                OperationQueue::Done done) {
                        // The text was moved into the operation on the task thread, so nothing
                        // here depends on the command's arguments any more.
                        p.set_clipboard_text(text);
                        reply.resolve_value(Json(nullptr));
                        done();
                      });
}

// The operation returns once the read is requested; the callback answers it. Its copy of done
// keeps the clipboard held until then, so no queued write can slip in between the request and the
// answer.
CommandResult read_text(CommandContext& c, const ClipboardState& state) {
  return at_clipboard(
      c, state, [](platform::Platform& p, const CommandReply& reply, OperationQueue::Done done) {
        p.read_clipboard_text([reply, done](std::optional<std::string> text) {
          // Only a missing value is refused; an empty string that is present resolves as an empty
          // string.
          if (text) {
            reply.resolve_value(Json(std::move(*text)));
          } else {
            reply.refuse(clipboard::kContentNotAvailable);
          }
          // When the answer comes after the operation has returned, this call itself starts the
          // next waiting operation, so the reply is given first.
          done();
        });
      });
}

CommandResult write_html(CommandContext& c, const ClipboardState& state) {
  auto html = c.args().required<std::string>("html");
  if (!html) return fail(std::move(html).error());
  auto alt_text = c.args().optional<std::string>("altText");
  if (!alt_text) return fail(std::move(alt_text).error());
  // The fragment is wrapped into a full document here, before queueing. The alternative text is
  // passed on as an optional, so an absent altText stays distinct from an empty one.
  return at_clipboard(
      c, state,
      [document = clipboard::html_document(*html), alt_text = std::move(*alt_text)](
          platform::Platform& p, const CommandReply& reply, OperationQueue::Done done) {
        auto stored = p.set_clipboard_html(document, alt_text);
        if (stored) {
          reply.resolve_value(Json(nullptr));
        } else {
          reply.refuse(clipboard::kTextNotWritten);
        }
        done();
      });
}

// Everything that can fail on the arguments is settled before the operation joins the queue, so a
// bad image never takes a turn at the clipboard.
CommandResult write_image(CommandContext& c, const ClipboardState& state) {
  auto argument = c.args().required<ImageArgument>("image");
  if (!argument) return fail(std::move(argument).error());
  // An image argument is resolved against the handles of the calling web view.
  auto image = image_from_argument(*argument, *c.shell->webview_handles(c.call.view.id));
  if (!image) return fail(std::move(image).error());
  const Image& source = **image;
  // The pixels must fill the size exactly to be an image the clipboard can take.
  if (source.width == 0 || source.height == 0 ||
      source.rgba.size() != std::size_t{source.width} * source.height * 4) {
    // A 2 x 3 image needs exactly 2 * 3 * 4 = 24 bytes, so 23 or 25 end here. The width is widened
    // to std::size_t first, so the product is computed in that type.
    return fail(std::string(clipboard::kConversionFailure));
  }
  platform::RgbaImage rgba{source.width, source.height, source.rgba};
  return at_clipboard(c, state,
                      [rgba = std::move(rgba)](platform::Platform& p, const CommandReply& reply,
                                               OperationQueue::Done done) {
                        if (p.set_clipboard_image(rgba)) {
                          reply.resolve_value(Json(nullptr));
                        } else {
                          reply.refuse(clipboard::kImageNotWritten);
                        }
                        done();
                      });
}

// The handles of the calling view are fetched before queueing and travel through the operation
// into the callback, which needs them to register the image.
CommandResult read_image(CommandContext& c, const ClipboardState& state) {
  return at_clipboard(
      c, state,
      [handles = c.shell->webview_handles(c.call.view.id)](
          platform::Platform& p, const CommandReply& reply, OperationQueue::Done done) {
        p.read_clipboard_image([reply, done, handles](platform::ClipboardImageRead read) {
          // The result has two layers: the outer one is empty when the read failed, the inner one
          // when there was no image to read. Each has its own message, and the outer layer must be
          // tested first.
          if (!read) {
            reply.refuse(clipboard::kConversionFailure);
          } else if (!*read) {
            reply.refuse(clipboard::kContentNotAvailable);
          } else {
            // The pixels are moved out of the result, so got must not be used for them afterwards.
            platform::RgbaImage& got = **read;
            auto image = std::make_shared<Image>(Image{got.width, got.height, std::move(got.rgba)});
            // The page receives what add returns for the stored image, not the pixels themselves.
            reply.resolve_value(Json(handles->add(std::move(image))));
          }
          done();
        });
      });
}

// Clearing takes its turn like the rest: a read queued earlier is answered before the contents go.
CommandResult clear(CommandContext& c, const ClipboardState& state) {
  return at_clipboard(
      c, state, [](platform::Platform& p, const CommandReply& reply, OperationQueue::Done done) {
        p.clear_clipboard();
        reply.resolve_value(Json(nullptr));
        done();
      });
}

}  // namespace

PluginPtr create_clipboard_plugin() {
  auto state = std::make_shared<ClipboardState>();
  // Adapts a command function to the one-argument form the plugin table takes. Each closure holds
  // the shared_ptr, so the reference passed to fn stays valid as long as the closure exists.
  auto entry = [state](CommandResult (*fn)(CommandContext&, const ClipboardState&)) {
    return [state, fn](CommandContext& c) { return fn(c, *state); };
  };
  return make_plugin("clipboard-manager", {
                                              {"write_text", RunMode::Task, entry(write_text)},
                                              {"read_text", RunMode::Task, entry(read_text)},
                                              {"write_html", RunMode::Task, entry(write_html)},
                                              {"write_image", RunMode::Task, entry(write_image)},
                                              {"read_image", RunMode::Task, entry(read_image)},
                                              {"clear", RunMode::Task, entry(clear)},
                                          });
}

}  // namespace orvel
