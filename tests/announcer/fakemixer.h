// A mixer device in memory: lines with a volume and a mute control of given ranges, values
// that tests set and read, and a device that will not open.
#pragma once

#include "announcer/mixer.h"

#include <map>
#include <utility>

namespace hall::test {

class FakeMixerDevice final : public MixerDevice
{
public:
    // One control's range and current value. AddLine sets all three, and WriteValue changes only
    // the value.
    struct Control
    {
        long minimum = 0;
        long maximum = 0;
        long value = 0;
    };

    // A line with a volume control of that range and a 0..1 mute.
    void AddLine(MixerLine line, long minimum, long maximum, long value, bool muted = false)
    {
        // Map assignment replaces any controls the line already had, so a test can add a line
        // again with new levels.
        m_controls[{line, MixerControlType::Volume}] = {minimum, maximum, value};
        m_controls[{line, MixerControlType::Mute}] = {0, 1, muted ? 1 : 0};
    }
    void RemoveControl(MixerLine line, MixerControlType type) { m_controls.erase({line, type}); }
    long Value(MixerLine line, MixerControlType type) const
    {
        // at() throws std::out_of_range for a control that was removed or never added.
        return m_controls.at({line, type}).value;
    }

    bool opens = true;
    bool isOpen = false;

    int DeviceCount() const override { return 1; }
    // Open records and reports whether opening succeeds, so opens = false leaves the device
    // closed.
    bool Open(int) override { return isOpen = opens; }
    void Close() override { isOpen = false; }
    bool FindControl(MixerLine line, MixerControlType type, MixerControl &control) override
    {
        const auto it = m_controls.find({line, type});
        // A closed device finds no control, and this is how an unopened mixer reads.
        if (!isOpen || it == m_controls.end())
            return false;
        control.ControlID = Id(line, type);
        control.Type = type;
        control.Minimum = it->second.minimum;
        control.Maximum = it->second.maximum;
        return true;
    }
    bool WriteValue(const MixerControl &control, long value) override
    {
        Control *c = Find(control);
        if (!c)
            return false;
        c->value = value;
        return true;
    }
    bool ReadValue(const MixerControl &control, long &value) const override
    {
        // Find is non-const only to hand back a writable pointer; ReadValue changes nothing
        // through it.
        const Control *c = const_cast<FakeMixerDevice *>(this)->Find(control);
        if (!c)
            return false;
        value = c->value;
        return true;
    }

private:
    using Key = std::pair<MixerLine, MixerControlType>;
    static uint32_t Id(MixerLine line, MixerControlType type)
    {
        // This is the ControlID that FindControl hands out. Find recomputes it for each key, so
        // distinct line and type pairs must give distinct ids.
        return 1 + static_cast<uint32_t>(line) * 2 + static_cast<uint32_t>(type);
    }
    Control *Find(const MixerControl &control)
    {
        if (!isOpen)
            return nullptr;
        // A linear scan over the few controls in the map.
        for (auto &[key, c] : m_controls) {
            if (Id(key.first, key.second) == control.ControlID)
                return &c;
        }
        return nullptr;
    }

    std::map<Key, Control> m_controls;
};

} // namespace hall::test
