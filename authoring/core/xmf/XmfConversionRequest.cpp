#include "xmf/XmfConversionRequest.h"

XmfConversionRequest::XmfConversionRequest() = default;

XmfConversionRequest::~XmfConversionRequest() = default;
