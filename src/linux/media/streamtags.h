#pragma once
// What the audio output is told of the track. A sound server takes the tags
// that reach its sink as the stream's name and properties, and a file's tags
// can hold anything: a title of 70 KB left the stream silent, and one of
// 130 KB made PulseAudio drop the player's connection. The output is told
// the title and the artist alone, each cut short.

#include <gst/gst.h>

// Filters the tags on their way into `audioSink` (an element with a "sink" pad).
void tellOnlyShortTags(GstElement *audioSink);
