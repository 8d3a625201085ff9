// savePng (picture.h), through the Windows Imaging Component's PNG encoder, which Windows has
// and Wine implements.
#include "tools/editor_check/picture.h"

#include <initguid.h> // defines the GUIDs that wincodec.h names, here alone

#include <wincodec.h>

namespace {

template <typename Interface> void release(Interface*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

std::string failed(const char* step, HRESULT result) {
    char code[16] = {};
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("the PNG encoder failed at ") + step + " (" + code + ")";
}

// The picture's rows as WIC's 24-bit BGR pixels.
std::vector<unsigned char> bgrRows(const Picture& picture) {
    std::vector<unsigned char> bgr(picture.rgb.size());
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        bgr[i] = picture.rgb[i + 2];
        bgr[i + 1] = picture.rgb[i + 1];
        bgr[i + 2] = picture.rgb[i];
    }
    return bgr;
}

// Encodes the picture into the stream, which holds a new file.
std::string writeFrames(IWICImagingFactory* factory, IWICStream* stream, const Picture& picture) {
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* options = nullptr;
    std::vector<unsigned char> pixels = bgrRows(picture);
    const UINT stride = static_cast<UINT>(picture.width) * 3;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    std::string failure;
    HRESULT result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (FAILED(result)) {
        failure = failed("making the encoder", result);
    } else if (FAILED(result = encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
               FAILED(result = encoder->CreateNewFrame(&frame, &options)) ||
               FAILED(result = frame->Initialize(options)) ||
               FAILED(result = frame->SetSize(picture.width, picture.height)) ||
               FAILED(result = frame->SetPixelFormat(&format))) {
        failure = failed("setting up the picture", result);
    } else if (format != GUID_WICPixelFormat24bppBGR) {
        failure = "the PNG encoder does not take 24-bit BGR pixels";
    } else if (FAILED(result =
                          frame->WritePixels(static_cast<UINT>(picture.height), stride,
                                             static_cast<UINT>(pixels.size()), pixels.data())) ||
               FAILED(result = frame->Commit()) || FAILED(result = encoder->Commit())) {
        // A write that fails, or a commit that cannot flush, loses the picture: it fails too.
        failure = failed("writing the file", result);
    }
    release(options);
    release(frame);
    release(encoder);
    return failure;
}

std::string encode(IWICImagingFactory* factory, const Picture& picture, const std::wstring& path) {
    IWICStream* stream = nullptr;
    std::string failure;
    HRESULT result = factory->CreateStream(&stream);
    if (FAILED(result)) {
        failure = failed("its stream", result);
    } else if (FAILED(result = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) {
        failure = "the file could not be made (" + failed("opening it", result) + ")";
    } else {
        failure = writeFrames(factory, stream, picture);
        release(stream); // closes the file
        if (!failure.empty()) {
            DeleteFileW(path.c_str()); // no part of a picture is left to be taken for one
        }
    }
    release(stream);
    return failure;
}

} // namespace

std::string savePng(const Picture& picture, const std::wstring& path) {
    if (picture.width <= 0 || picture.height <= 0) {
        return "the picture is empty";
    }
    // The editor's thread (for the agent) has COM already: S_FALSE, which counts too.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
        return failed("starting COM", com);
    }
    IWICImagingFactory* factory = nullptr;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    std::string failure =
        FAILED(result) ? failed("making its factory", result) : encode(factory, picture, path);
    release(factory);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return failure;
}
