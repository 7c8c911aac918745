#pragma once

// The request method. Any other value gives an empty method text in the request
// line, so the type has a fixed underlying type that holds every int.
enum HTTP_REQ_TYPE : int
{
    HTTP_GET = 1,
    HTTP_POST = 2,
    HTTP_PUT = 3,
    HTTP_DELETE = 4,
};
