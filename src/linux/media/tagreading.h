#pragma once
// A file's own tags as the player keeps them, read from the tag list that
// GStreamer gathered on the way to the sound: the texts, the track number
// and the cover picture.

#include "playback/tracktags.h"

#include <gst/gst.h>

TrackTags trackTagsOf(const GstTagList *tags);
