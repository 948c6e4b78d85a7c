// Placeholder translation unit for modules that have only headers.
