#pragma once

// Change notifications between a font reader and the caches that use it.

#include <cstdint>
#include <mutex>
#include <vector>

namespace engine::text {

enum class TRaster32Notification : std::uint8_t { inStateChange, inDestroy };

class INotifySender;

class INotifyRecipient {
public:
  virtual void ReceiveNotification(INotifySender* sender, TRaster32Notification notify) = 0;

protected:
  ~INotifyRecipient() = default;
};

// A recipient list guarded by its own lock, so caches of several threads may
// register with one shared reader. Recipients are told last registered first.
class INotifySender {
public:
  void AddRecipient(INotifyRecipient* recipient);
  void DeleteRecipient(INotifyRecipient* recipient);

protected:
  INotifySender() = default;
  ~INotifySender() = default;
  INotifySender(const INotifySender&) = delete;
  INotifySender& operator=(const INotifySender&) = delete;
  // Errors a recipient raises reach the caller unless ignoreErrors is set.
  void NotifyRecipients(TRaster32Notification notify, bool ignoreErrors = false);

private:
  std::mutex fRecipientMutex;
  std::vector<INotifyRecipient*> fRecipientList;
};

}  // namespace engine::text
