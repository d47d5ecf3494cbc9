// The audible alarm without Qt, safe from any thread (it is sounded on the main thread).
#pragma once

enum class AlarmKind { Note, Warning, Error };

void SoundAlarm(AlarmKind kind);

// A tone of a frequency and length; the toolkit has one sound only, so this sounds the alarm.
void SoundTone(int hertz, int milliseconds);
