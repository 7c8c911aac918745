// The object the libraries' precompiled headers are made for: it holds no code.
