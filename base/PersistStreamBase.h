// IPersistStream for an object whose settings are a text version header followed
// by data of its own: the header, the dirty flag and the hooks for the data.
#pragma once

#include "platform/stream.h"

namespace corvane {

// Writes value as decimal text in UTF-16, zero-padded to at least eleven
// characters and followed by one space: twelve code units, 24 bytes, one Write.
// A write that takes fewer than the 24 bytes fails with E_FAIL.
HRESULT WriteTextInt(IStream* stream, int value);

// Reads the text of WriteTextInt: an optional "-", digits, then one of space, tab,
// CR, LF or NUL. hr receives the outcome; on any failure the result is 0. A read
// that comes up short ends the text with E_FAIL.
int ReadTextInt(IStream* stream, HRESULT* hr);

// The host saves and restores the object through these; the object answers
// IUnknown and GetClassID itself and supplies its data through the hooks.
// Load and Save arrive on host threads; the header is read and written without a
// lock, the hooks take whatever lock the data needs.
class PersistStreamBase : public IPersistStream {
public:
    // S_OK while dirty, S_FALSE otherwise. Only Save changes the flag.
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    // Reads the header (it becomes the format version), then the data through ReadData.
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    // Writes the header of FormatVersion, then the data through WriteData; on
    // success the object is dirty exactly when clearDirty is FALSE.
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    // The header's 24 bytes plus DataSizeMax.
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

    // Version written into the header by Save. Default: 0.
    virtual int FormatVersion();
    // Largest number of bytes WriteData writes. Default: 0.
    virtual int DataSizeMax();
    // Writes the data after the header, on the thread that calls Save. Default: nothing, S_OK.
    virtual HRESULT WriteData(IStream* stream);
    // Reads the data after the header, on the thread that calls Load. Default: nothing, S_OK.
    virtual HRESULT ReadData(IStream* stream);

    // Version found in the header by the last Load that got past it.
    int StoredFormatVersion() const { return formatVersion; }

protected:
    PersistStreamBase() = default;
    ~PersistStreamBase() = default;

private:
    int formatVersion = 0;
    bool dirty = false;
};

}  // namespace corvane
