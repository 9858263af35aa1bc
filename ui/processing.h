#pragma once
// The processing labels: the heading and status lines in the middle of the
// browser screen that show the progress and the errors of every long
// operation (start-up, database load, sync, playback).

#include "ui/screen.h"

class ImageElement;
class LabelElement;

class ProcessingLabels : public ScreenComponent
{
public:
    explicit ProcessingLabels(ScreenHost &host);

    void registerKeys(KeyDispatcher &) override {}
    void recolor() override;

    // The status is always shown as it is: it carries paths and titles.
    void show(const QString &heading, const QString &status, ProcessingText headingText = ProcessingText::AsIs);
    void hide();
    // The heading alone, without a status line (a player's launch label).
    void showHeading(const QString &heading, ProcessingText headingText);
    // A notice that stays until the next key (or until something else is
    // shown here): what a finished sync has to tell.
    void showNotice(const QString &heading, const QString &status);
    // Every key: a notice goes.
    void dismissNotice();

    LabelElement *heading() const { return m_heading; }
    LabelElement *status() const { return m_status; }

private:
    LabelElement *m_heading;
    LabelElement *m_status;
    const ImageElement *m_backdrop; // the browser screen's, under both labels
    bool m_notice = false;
};
