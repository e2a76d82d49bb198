#pragma once
// Parsed server messages as typed records, their delivery to a handler of exactly the
// record's type, and the sending of one command through a writer.
//
// Records are built and read on the pump thread and never changed after they are
// posted; the shared pointer's count is the only thing other threads touch.
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace meetingcore {

class SessionMsg {
 public:
  virtual ~SessionMsg() = default;
};

template <class T>
class SessionMsgSingleData : public SessionMsg {
 public:
  SessionMsgSingleData() = default;
  explicit SessionMsgSingleData(T value) : data(std::move(value)) {}
  T data{};
};

template <class... T>
class SessionMsgMultiData : public SessionMsg {
 public:
  SessionMsgMultiData() = default;
  explicit SessionMsgMultiData(T... values) : data(std::move(values)...) {}
  std::tuple<T...> data{};
};

namespace detail {

// The record type a handler of these value types takes: one value travels alone.
template <class... T>
struct SessionRecordOf {
  using type = SessionMsgMultiData<T...>;
};
template <class T>
struct SessionRecordOf<T> {
  using type = SessionMsgSingleData<T>;
};

template <class... T>
void CallWithRecord(SessionMsgMultiData<T...>& record, const std::function<void(T&...)>& handler) {
  std::apply(handler, record.data);
}
template <class T>
void CallWithRecord(SessionMsgSingleData<T>& record, const std::function<void(T&)>& handler) {
  handler(record.data);
}

}  // namespace detail

// Calls handler with the record's values, in order, when msg is not null, is exactly
// the record type of these value types (another type with equal values fails) and the
// handler is not empty; answers whether it was called. The handler copies what it keeps.
template <class... T>
bool DispatchSessionMsg(std::shared_ptr<SessionMsg> msg, std::type_identity_t<std::function<void(T&...)>> handler) {
  using Record = typename detail::SessionRecordOf<T...>::type;
  if (!msg) return false;
  const SessionMsg& record = *msg;
  if (typeid(record) != typeid(Record)) return false;
  if (!handler) return false;
  detail::CallWithRecord(static_cast<Record&>(*msg), handler);
  return true;
}

// One command out: false at once (writer not called) without a session; otherwise an
// empty "cmd" element filled by writer(element, args...) and, when the writer agrees,
// handed to the processor's SendData. The processor gives SessionId(),
// SessionManager() and SendData(TiXmlElement*) -> bool.
template <class Processor, class Writer, class... Args>
bool SendCmd(Processor& processor, Writer&& writer, Args... args) {
  if (processor.SessionId() == 0 || processor.SessionManager() == nullptr) return false;
  TiXmlElement cmd("cmd");
  if (!std::forward<Writer>(writer)(&cmd, std::move(args)...)) return false;
  return processor.SendData(&cmd);
}

}  // namespace meetingcore
