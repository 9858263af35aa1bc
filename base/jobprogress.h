#pragma once
// What a long job (database load, sync, artwork cache update) shows while it
// runs: one change of one of the processing labels per value, in the order
// the job makes them. A job off the main thread hands them over queued; the
// window shows them as they come.

#include <QMetaType>
#include <QString>

#include <functional>

struct JobProgress {
    enum class Label {
        Heading,      // LabelProcessing
        Status,       // LabelProcessingStatus
        TitleNumber,  // LabelTitleNum
        TotalTitles,  // LabelTotalTitles ("| n")
        Message,      // a message box the window shows
    };
    Label label = Label::Status;
    QString text;
    bool operator==(const JobProgress &) const = default;
};
Q_DECLARE_METATYPE(JobProgress)

// Where a job sends its progress; may be empty.
using JobProgressSink = std::function<void(const JobProgress &)>;

inline void Report(const JobProgressSink &sink, JobProgress::Label label, const QString &text)
{
    if (sink)
        sink({label, text});
}
