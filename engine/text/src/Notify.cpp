#include <engine/text/Notify.h>

#include <algorithm>

namespace engine::text {

void INotifySender::AddRecipient(INotifyRecipient* recipient) {
  std::lock_guard lock(fRecipientMutex);
  if (std::find(fRecipientList.begin(), fRecipientList.end(), recipient) == fRecipientList.end())
    fRecipientList.push_back(recipient);
}

void INotifySender::DeleteRecipient(INotifyRecipient* recipient) {
  std::lock_guard lock(fRecipientMutex);
  fRecipientList.erase(std::remove(fRecipientList.begin(), fRecipientList.end(), recipient),
                       fRecipientList.end());
}

void INotifySender::NotifyRecipients(TRaster32Notification notify, bool ignoreErrors) {
  // A recipient may unregister while it is told (a cache detaches on
  // inDestroy), so the list is copied and the lock released first.
  std::vector<INotifyRecipient*> recipients;
  {
    std::lock_guard lock(fRecipientMutex);
    recipients = fRecipientList;
  }
  for (auto it = recipients.rbegin(); it != recipients.rend(); ++it) {
    if (!ignoreErrors) {
      (*it)->ReceiveNotification(this, notify);
      continue;
    }
    try {
      (*it)->ReceiveNotification(this, notify);
    } catch (...) {
      // Destruction goes on whatever a recipient does.
    }
  }
}

}  // namespace engine::text
