#include "shell/platform/gtk/bridge/wire/calls_message.hpp"

#include "shell/platform/gtk/bridge/wire/variant_bytes.hpp"

namespace talmire::shell::gtk::wire {
namespace {

bool known(std::uint8_t kind) noexcept {
  return kind == static_cast<std::uint8_t>(PayloadKind::json) ||
         kind == static_cast<std::uint8_t>(PayloadKind::raw);
}

}  // namespace

const char* field_fault(const CallFields& call) noexcept {
  if (call.name.size() > kMaxNameBytes) return kNameTooLong;
  if (call.key.size() != kKeyBytes) return kKeyMalformed;
  if (call.document_url.size() > kMaxDocumentUrlBytes) return kAddressTooLong;
  if (call.payload.size() > kMaxPayloadBytes) return kPayloadTooLarge;
  return nullptr;
}

GVariant* encode_call(const CallFields& call) {
  GVariant* fields[] = {byte_array(call.name), byte_array(call.key), byte_array(call.document_url),
                        g_variant_new_byte(static_cast<guchar>(call.kind)),
                        byte_array(call.payload)};
  return g_variant_new_tuple(fields, std::size(fields));
}

GVariant* encode_calls(const CallsHeader& header, std::span<GVariant* const> calls) {
  GVariant* releases = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, header.releases.data(),
                                                 header.releases.size(), sizeof(std::uint64_t));
  GVariant* list = g_variant_new_array(G_VARIANT_TYPE(kCallType), calls.data(), calls.size());
  GVariant* fields[] = {g_variant_new_uint64(header.arena_id),
                        g_variant_new_uint64(header.unmappable_arena_id), releases, list};
  return g_variant_new_tuple(fields, std::size(fields));
}

std::expected<DecodedCalls, CallsFault> decode_calls(const char* name, GVariant* params) {
  if (g_strcmp0(name, kCallsMessage) != 0 || params == nullptr ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE(kCallsType))) {
    return std::unexpected(CallsFault::not_calls);
  }
  DecodedCalls decoded{GVariantPtr(g_variant_ref(params)), {}, {}};
  const GVariantPtr arena(g_variant_get_child_value(params, 0));
  const GVariantPtr unmappable(g_variant_get_child_value(params, 1));
  const GVariantPtr releases(g_variant_get_child_value(params, 2));
  const GVariantPtr calls(g_variant_get_child_value(params, 3));
  decoded.header.arena_id = g_variant_get_uint64(arena.get());
  decoded.header.unmappable_arena_id = g_variant_get_uint64(unmappable.get());
  gsize released = 0;
  const auto* offsets = static_cast<const std::uint64_t*>(
      g_variant_get_fixed_array(releases.get(), &released, sizeof(std::uint64_t)));
  if (offsets != nullptr) decoded.header.releases = {offsets, released};

  // The count first: it costs nothing to read, and a message that claims
  // more than the extension ever sends is not read further.
  const gsize count = g_variant_n_children(calls.get());
  if (count > kMaxCallsPerMessage) return std::unexpected(CallsFault::breach);
  decoded.calls.reserve(count);
  std::size_t total = 0;
  for (gsize i = 0; i < count; ++i) {
    // Children share the message's memory: the spans stay valid with it.
    const GVariantPtr call(g_variant_get_child_value(calls.get(), i));
    const GVariantPtr kind(g_variant_get_child_value(call.get(), 3));
    const auto kind_byte = static_cast<std::uint8_t>(g_variant_get_byte(kind.get()));
    if (!known(kind_byte)) return std::unexpected(CallsFault::breach);
    CallFields fields;
    fields.kind = static_cast<PayloadKind>(kind_byte);
    std::span<const std::byte>* parts[] = {&fields.name, &fields.key, &fields.document_url, nullptr,
                                           &fields.payload};
    for (gsize part = 0; part < std::size(parts); ++part) {
      if (parts[part] == nullptr) continue;
      const GVariantPtr bytes(g_variant_get_child_value(call.get(), part));
      *parts[part] = bytes_of(bytes.get());
    }
    if (field_fault(fields) != nullptr) return std::unexpected(CallsFault::breach);
    if (fields.size() > kMaxCallBytes - total) return std::unexpected(CallsFault::breach);
    total += fields.size();
    decoded.calls.push_back(fields);
  }
  return decoded;
}

}  // namespace talmire::shell::gtk::wire
