// Deliver and Forward: the way from a finished run to the store, for a
// station on its own SQLite file or on the line's server through its queue.

#include "Deliver.h"

#include "Engines.h"
#include "Queue.h"

#include <sys/stat.h>

#include <functional>

namespace talvane_results {
namespace {

// How many queued records go to the server in one of its transactions.
constexpr std::size_t kForwardBatch = 500;

std::function<void()>& Seam()
{
    static std::function<void()> seam;
    return seam;
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

void SetForwardSeamForTests(std::function<void()> afterServerCommit)
{
    Seam() = std::move(afterServerCommit);
}

Forwarding Forward(const std::string& storeWhere, const std::string& queuePath, std::int64_t budgetMs, int keepDays)
{
    Forwarding forwarding;
    if (!Exists(queuePath)) {
        forwarding.reached = true;
        forwarding.message = "nothing waits (no queue at " + queuePath + ")";
        return forwarding;
    }
    const std::int64_t deadline = NowMs() + budgetMs;
    Queue queue(queuePath, false);
    try {
        const ServerUrl url = ParseServerUrl(storeWhere);
        std::unique_ptr<ServerStore> server;
        for (;;) {
            std::vector<Queued> batch = queue.Oldest(kForwardBatch);
            if (batch.empty()) {
                forwarding.reached = true;
                break;
            }
            if (!server)
                server = ServerStore::Connect(url, Access::ReadWrite, deadline);
            std::vector<CheckedRecord> records;
            std::vector<std::int64_t> seqs;
            records.reserve(batch.size());
            for (const Queued& queued : batch) {
                seqs.push_back(queued.seq);
                try {
                    records.push_back(CheckRecord(queued.record, queued.stationName));
                } catch (const StoreError&) {
                    // Checked when it was queued; a record the check now refuses is
                    // marked as done with rather than blocking the queue.
                }
            }
            std::vector<const CheckedRecord*> pointers;
            for (const CheckedRecord& record : records)
                pointers.push_back(&record);
            server->AddBatch(pointers.data(), pointers.size());
            if (Seam())
                Seam()();
            queue.MarkForwarded(seqs);
            forwarding.forwarded += std::int64_t(seqs.size());
        }
        queue.DropForwardedBefore(NowUs() - std::int64_t(keepDays) * 86400 * 1000000);
        forwarding.message = "forwarded " + std::to_string(forwarding.forwarded) + " to " + url.Printable();
    } catch (const StoreError& error) {
        forwarding.message = error.what();
    }
    forwarding.waiting = queue.Waiting();
    return forwarding;
}

QueueStatus ReadQueueStatus(const std::string& queuePath)
{
    QueueStatus status;
    if (!Exists(queuePath))
        return status;
    Queue queue(queuePath, false);
    status.waiting = queue.Waiting();
    status.oldestWaitingUs = queue.OldestWaitingUs();
    status.forwardedKept = queue.ForwardedKept();
    return status;
}

Delivery Deliver(const std::string& storeWhere, const std::string& queuePath, std::string_view recordJson,
                 const std::string& stationNameOfSchema1, std::int64_t budgetMs)
{
    Delivery delivery;
    try {
        if (!IsServerStore(storeWhere)) {
            const auto store = Store::Open(storeWhere);
            delivery.alreadyThere = store->Add(recordJson, stationNameOfSchema1) == Added::AlreadyThere;
            delivery.status = Delivery::Status::Stored;
            delivery.message = (delivery.alreadyThere ? "already stored in " : "stored in ") + store->Name();
            return delivery;
        }
        // The URL and the record are held to their rules before anything is queued.
        const ServerUrl url = ParseServerUrl(storeWhere);
        const CheckedRecord record = CheckRecord(recordJson, stationNameOfSchema1);
        {
            Queue queue(queuePath, true);
            delivery.alreadyThere = !queue.Put(record.id, record.stationName, recordJson);
        }
        delivery.status = Delivery::Status::Stored;
        // Queued is stored: whatever the forwarding meets from here on, the
        // record waits for the next one.
        Forwarding forwarding;
        try {
            forwarding = Forward(storeWhere, queuePath, budgetMs);
        } catch (const StoreError& error) {
            forwarding.waiting = 1;
            forwarding.message = error.what();
        }
        delivery.forwarded = forwarding.forwarded;
        delivery.waiting = forwarding.waiting;
        delivery.message = forwarding.waiting == 0
                               ? "stored in " + url.Printable() + " (through the queue " + queuePath + ")"
                               : "queued in " + queuePath + ", " + std::to_string(forwarding.waiting) +
                                     " waiting for " + url.Printable() + ": " + forwarding.message;
    } catch (const StoreError& error) {
        delivery.status =
            error.kind() == StoreError::Kind::Refused ? Delivery::Status::Refused : Delivery::Status::Unusable;
        delivery.message = error.what();
    }
    return delivery;
}

}  // namespace talvane_results
